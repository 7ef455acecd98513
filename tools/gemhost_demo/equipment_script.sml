// What the demo equipment does on its own: once the host has enabled the wafer event (CEID
// 7501), it reports a processed wafer (report 4001: WaferSeq, WaferID, FilmThickness,
// ChamberTemperature, ProcessedCount), sets the over-temperature alarm 9001 and reports a
// second wafer.
// Used with: corvane-secs --passive PORT --reply equipment_replies.sml --script equipment_script.sml --stay
--after S2F37 <U4 7501>
--pause 500ms
S6F11 W
<L [3]
  <U4 1>
  <U4 7501>
  <L [1]
    <L [2]
      <U4 4001>
      <L [5] <U4 1> <A "W000001"> <F4 101.5> <F4 181.2> <U4 1>>
    >
  >
>
.
--expect S6F12 <B 0x00>
--pause 300ms
S5F1 W <L [3] <B 0x82> <U4 9001> <A "Chamber temperature above limit">> .
--expect S5F2 <B 0x00>
--pause 300ms
S6F11 W
<L [3]
  <U4 2>
  <U4 7501>
  <L [1]
    <L [2]
      <U4 4001>
      <L [5] <U4 2> <A "W000002"> <F4 98.7> <F4 182.6> <U4 2>>
    >
  >
>
.
--expect S6F12 <B 0x00>
