// The value-object API in one include: the interface, the common base and every kind. Include
// this (or a single kind's header) wherever engine values are made or read.
#pragma once

#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/binary_value_object.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/generic_value_object.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/dataflow/two_dimensional_value_object.h"
#include "engine/dataflow/value_object_base.h"
#include "engine/dataflow/value_object_interface.h"
