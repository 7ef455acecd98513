// The built-in sample tool: a small etch chamber. Its event 7501 carries report 4001, which a host
// using tools/gemhost_demo/demo_model.json defines the same way.
#include "tools/equipment/tool_model.h"

namespace corvane::equipment {

// Returns the model as JSON text, which main() passes to readToolModel() when no model file is
// named, so a text refused there ends the program with the bad-input exit code. The view points at
// a string literal and stays valid for the whole run.
std::string_view sampleToolModel() {
  // The ids link the sections: an event's associatedIDs name reports, and a report's name
  // variables, so an id has to be changed in each place that uses it. Event 7502 carries report
  // 4002, which holds LotID 1005 and RecipeName 1006; event 7503 carries none. ProcessedCount,
  // WaferSeq, WaferID and FilmThickness have neither a value nor a default, which leaves them to
  // the scenario: with event number 3, WaferID reads WaferID-3 and WaferSeq reads 3. Notes cannot
  // stand inside the raw string, as they would become part of the JSON.
  return R"({
  "mdln": "CORVANE-ETCH",
  "softrev": "1.3.0",
  "vids": [
    {"vidType": 2, "valueType": 44, "name": "ChamberTemperature", "id": 1001, "units": "degC", "value": 181.2},
    {"vidType": 2, "valueType": 44, "name": "ChamberPressure", "id": 1002, "units": "Torr", "value": 2.5},
    {"vidType": 2, "valueType": 44, "name": "GasFlow", "id": 1003, "units": "sccm", "value": 40.0},
    {"vidType": 2, "valueType": 54, "name": "ProcessedCount", "id": 1004},
    {"vidType": 2, "valueType": 20, "name": "LotID", "id": 1005, "value": "LOT-0001"},
    {"vidType": 2, "valueType": 20, "name": "RecipeName", "id": 1006, "value": "RECIPE-A"},
    {"vidType": 2, "valueType": 51, "name": "ProcessState", "id": 1007, "value": 1},
    {"vidType": 2, "valueType": 11, "name": "DoorOpen", "id": 1008, "value": false},
    {"vidType": 2, "valueType": 44, "name": "RFPower", "id": 1009, "units": "W", "value": 350.0},
    {"vidType": 2, "valueType": 11, "name": "WaferPresent", "id": 1010, "value": true},
    {"vidType": 1, "valueType": 44, "name": "TempSetpoint", "id": 2001, "units": "degC",
     "minimum": 20, "maximum": 400, "default": 180.0},
    {"vidType": 1, "valueType": 44, "name": "PressureSetpoint", "id": 2002, "units": "Torr",
     "minimum": 0, "maximum": 10, "default": 2.5},
    {"vidType": 1, "valueType": 51, "name": "MaxLotSize", "id": 2003, "minimum": 1, "maximum": 25, "default": 25},
    {"vidType": 1, "valueType": 52, "name": "IdleTimeout", "id": 2004, "units": "s",
     "minimum": 0, "maximum": 3600, "default": 600},
    {"vidType": 1, "valueType": 20, "name": "OperatorName", "id": 2005, "default": "operator"},
    {"vidType": 3, "valueType": 54, "name": "WaferSeq", "id": 3001},
    {"vidType": 3, "valueType": 20, "name": "WaferID", "id": 3002},
    {"vidType": 3, "valueType": 44, "name": "FilmThickness", "id": 3003, "units": "nm"}
  ],
  "alids": [
    {"set": false, "enabled": true, "alcd": 2, "name": "ChamberOverTemp", "id": 9001},
    {"set": false, "enabled": true, "alcd": 4, "name": "PressureLow", "id": 9002},
    {"set": false, "enabled": true, "alcd": 1, "name": "DoorOpenDuringProcess", "id": 9003}
  ],
  "ceids": [
    {"associatedIDs": [4001], "variableType": "CEID", "name": "WaferProcessed", "id": 7501},
    {"associatedIDs": [4002], "variableType": "CEID", "name": "ProcessStarted", "id": 7502},
    {"associatedIDs": [], "variableType": "CEID", "name": "ProcessCompleted", "id": 7503}
  ],
  "rptids": [
    {"associatedIDs": [3001, 3002, 3003, 1001, 1004], "variableType": "RPTID", "name": "WaferReport", "id": 4001},
    {"associatedIDs": [1005, 1006], "variableType": "RPTID", "name": "ProcessReport", "id": 4002}
  ],
  "remoteCommands": {"START": 0, "STOP": 0, "PAUSE": 0, "RESUME": 0, "ABORT": 0}
})";
}

}  // namespace corvane::equipment
