// The fields of the model and its items as the JSON form names and orders them: one table per
// class, read by both the JSON writer and the reader, so that key names and order live in one
// place. Each entry is a key with the getter and setter of the field. Constant data; any thread.
#pragma once

#include <string_view>
#include <tuple>

#include "engine/gem/gem_host_model.h"

namespace corvane::gem::detail {

template <class Get, class Set>
struct Field {
  std::string_view key;
  Get get;
  Set set;
};

template <class Get, class Set>
constexpr Field<Get, Set> field(std::string_view key, Get get, Set set) {
  return {key, get, set};
}

// A list of items of the model. `present` gives the list as it stands, `live` creates it;
// `blank` makes an element before its keys are read.
template <class Present, class Live, class Blank, class ItemFields>
struct ListField {
  std::string_view key;
  Present present;
  Live live;
  Blank blank;
  ItemFields itemFields;
};

template <class Present, class Live, class Blank, class ItemFields>
constexpr ListField<Present, Live, Blank, ItemFields> listField(std::string_view key,
                                                                Present present, Live live,
                                                                Blank blank, ItemFields itemFields) {
  return {key, present, live, blank, itemFields};
}

// Every item ends with its name and id.
inline constexpr auto kIdentityFields =
    std::tuple{field("name", &GemVariable::getName, &GemVariable::setName),
               field("id", &GemVariable::getId, &GemVariable::setId)};

inline constexpr auto kValueVariableFields = std::tuple_cat(
    std::tuple{field("vidType", &GemValueVariable::getVidType, &GemValueVariable::setVidType),
               field("valueType", &GemValueVariable::getValueType, &GemValueVariable::setValueType)},
    kIdentityFields);

inline constexpr auto kTraceVariableFields = std::tuple_cat(
    std::tuple{
        field("startCeid", &GemTraceVariable::getStartCeid, &GemTraceVariable::setStartCeid),
        field("endCeid", &GemTraceVariable::getEndCeid, &GemTraceVariable::setEndCeid),
        field("totalSamples", &GemTraceVariable::getTotalSamples, &GemTraceVariable::setTotalSamples),
        field("sampleInterval", &GemTraceVariable::getSampleInterval,
              &GemTraceVariable::setSampleInterval),
        field("vids", &GemTraceVariable::getVids, &GemTraceVariable::setVids)},
    kIdentityFields);

inline constexpr auto kAlarmVariableFields = std::tuple_cat(
    std::tuple{field("set", &GemAlarmVariable::isSet, &GemAlarmVariable::setSet),
               field("enabled", &GemAlarmVariable::isEnabled, &GemAlarmVariable::setEnabled),
               field("alcd", &GemAlarmVariable::getAlcd, &GemAlarmVariable::setAlcd)},
    kIdentityFields);

inline constexpr auto kReportVariableFields = std::tuple_cat(
    std::tuple{
        field("associatedIDs", &GemReportVariable::getAssociatedIDs,
              &GemReportVariable::setAssociatedIDs),
        field("variableType", &GemReportVariable::getVariableType,
              &GemReportVariable::setVariableType),
        field("configured", &GemReportVariable::isConfigured, &GemReportVariable::setConfigured),
        field("sort", &GemReportVariable::isSort, &GemReportVariable::setSort)},
    kIdentityFields);

inline constexpr auto kLimitVariableFields = std::tuple_cat(
    std::tuple{field("lowerDB", &GemLimitVariable::getLowerDB, &GemLimitVariable::setLowerDB),
               field("upperDB", &GemLimitVariable::getUpperDB, &GemLimitVariable::setUpperDB),
               field("variable", &GemLimitVariable::getVariable, &GemLimitVariable::setVariable)},
    kIdentityFields);

// An event or report read without its type takes the kind of the list that holds it.
template <VariableType kind>
GemReportVariable blankOfKind() {
  GemReportVariable item;
  item.setVariableType(kind);
  return item;
}

template <class Item>
Item blankItem() {
  return Item();
}

inline constexpr auto kModelFields = std::tuple{
    field("ceidSecsFormat", &GemHostModel::getCeidSecsFormat, &GemHostModel::setCeidSecsFormat),
    field("vidSecsFormat", &GemHostModel::getVidSecsFormat, &GemHostModel::setVidSecsFormat),
    field("dataIdSecsFormat", &GemHostModel::getDataIdSecsFormat, &GemHostModel::setDataIdSecsFormat),
    field("alidSecsFormat", &GemHostModel::getAlidSecsFormat, &GemHostModel::setAlidSecsFormat),
    field("rptidSecsFormat", &GemHostModel::getRptidSecsFormat, &GemHostModel::setRptidSecsFormat),
    field("tridSecsFormat", &GemHostModel::getTridSecsFormat, &GemHostModel::setTridSecsFormat),
    field("totsmpSecsFormat", &GemHostModel::getTotsmpSecsFormat, &GemHostModel::setTotsmpSecsFormat),
    field("enableAllEvents", &GemHostModel::isEnableAllEvents, &GemHostModel::setEnableAllEvents),
    listField("vids", &GemHostModel::vids, &GemHostModel::getVids, &blankItem<GemValueVariable>,
              kValueVariableFields),
    listField("trids", &GemHostModel::trids, &GemHostModel::getTrids, &blankItem<GemTraceVariable>,
              kTraceVariableFields),
    listField("alids", &GemHostModel::alids, &GemHostModel::getAlids, &blankItem<GemAlarmVariable>,
              kAlarmVariableFields),
    listField("ceids", &GemHostModel::ceids, &GemHostModel::getCeids,
              &blankOfKind<VariableType::CEID>, kReportVariableFields),
    listField("rptids", &GemHostModel::rptids, &GemHostModel::getRptids,
              &blankOfKind<VariableType::RPTID>, kReportVariableFields),
    listField("limitids", &GemHostModel::limitids, &GemHostModel::getLimitids,
              &blankItem<GemLimitVariable>, kLimitVariableFields)};

}  // namespace corvane::gem::detail
