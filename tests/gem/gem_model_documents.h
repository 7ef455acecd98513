// Model documents shared by the JSON tests: the example document of one variable, one alarm and
// one event linked to one report, written exactly as the writer lays it out.
#pragma once

#include <string_view>

namespace corvane::gem::testing {

inline constexpr std::string_view kExampleDocument = R"({
  "ceidSecsFormat": 54,
  "vidSecsFormat": 54,
  "dataIdSecsFormat": 54,
  "alidSecsFormat": 54,
  "rptidSecsFormat": 54,
  "tridSecsFormat": 54,
  "totsmpSecsFormat": 54,
  "enableAllEvents": false,
  "vids": [
    {
      "vidType": 2,
      "valueType": 51,
      "name": "ControlState",
      "id": 12
    }
  ],
  "trids": [],
  "alids": [
    {
      "set": false,
      "enabled": true,
      "alcd": 6,
      "name": "DoorOpen",
      "id": 5
    }
  ],
  "ceids": [
    {
      "associatedIDs": [
        400
      ],
      "variableType": "CEID",
      "configured": false,
      "sort": false,
      "name": "LotStarted",
      "id": 300
    }
  ],
  "rptids": [
    {
      "associatedIDs": [
        12
      ],
      "variableType": "RPTID",
      "configured": false,
      "sort": false,
      "name": "LotReport",
      "id": 400
    }
  ]
})";

}  // namespace corvane::gem::testing
