// The demo equipment's answers to a GEM host: the whole start-up, the are-you-there, a status
// variable, an equipment constant and the remote commands START (accepted) and any other
// (HCACK 1, no such command). Used with: corvane-secs --passive PORT --reply equipment_replies.sml
--on S1F13
S1F14 <L [2] <B 0x00> <L [2] <A "CORVANE-SIM"> <A "1.0">>> .
--on S1F17
S1F18 <B 0x00> .
--on S1F15
S1F16 <B 0x00> .
--on S1F1
S1F2 <L [2] <A "CORVANE-SIM"> <A "1.0">> .
// Spooling: disabled and nothing spooled.
--on S2F43
S2F44 <L [2] <B 0x00> <L [0]>> .
--on S6F23
S6F24 <B 0x00> .
--on S5F3
S5F4 <B 0x00> .
// Reports: every definition, link and enable is accepted.
--on S2F33
S2F34 <B 0x00> .
--on S2F35
S2F36 <B 0x00> .
--on S2F37
S2F38 <B 0x00> .
--on S1F3 <U4 1001>
S1F4 <L [1] <F4 181.2>> .
--on S2F13 <U4 2001>
S2F14 <L [1] <F4 180.0>> .
--on S2F15
S2F16 <B 0x00> .
--on S2F41 <A "START">
S2F42 <L [2] <B 0x00> <L [0]>> .
--on S2F41
S2F42 <L [2] <B 0x01> <L [0]>> .
