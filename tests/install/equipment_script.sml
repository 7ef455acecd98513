// Once the host has enabled the lot event (CEID 8001) and ended its start-up with S1F1, the
// equipment reports three lots, one value of every kind each (report 8100: LotSeq U4, LotID A,
// Thickness F4, Passed BOOLEAN, Flags B, Slots list), with the over-temperature alarm 8900
// after the second.
--after S2F37 <U4 8001>
--after S1F1
S6F11 W <L [3] <U4 1> <U4 8001> <L [1] <L [2] <U4 8100>
  <L [6] <U4 1> <A "LOT-1"> <F4 101.5> <BOOLEAN TRUE> <B 0x01 0x02> <L [2] <U1 1> <U1 2>>>>>> .
--expect S6F12 <B 0x00>
S6F11 W <L [3] <U4 2> <U4 8001> <L [1] <L [2] <U4 8100>
  <L [6] <U4 2> <A "LOT-2"> <F4 98.7> <BOOLEAN FALSE> <B 0x03> <L [1] <U1 3>>>>>> .
--expect S6F12 <B 0x00>
S5F1 W <L [3] <B 0x82> <U4 8900> <A "Chamber temperature above limit">> .
--expect S5F2 <B 0x00>
S6F11 W <L [3] <U4 3> <U4 8001> <L [1] <L [2] <U4 8100>
  <L [6] <U4 3> <A "LOT-3"> <F4 100.25> <BOOLEAN TRUE> <B 0x04> <L [0]>>>>> .
--expect S6F12 <B 0x00>
