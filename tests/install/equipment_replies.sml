// The examples' equipment: answers the GEM host's whole start-up and the remote commands START
// (accepted) and any other (HCACK 1, no such command).
--on S1F13
S1F14 <L [2] <B 0x00> <L [2] <A "EXAMPLE-SIM"> <A "1.0">>> .
--on S1F17
S1F18 <B 0x00> .
--on S1F1
S1F2 <L [2] <A "EXAMPLE-SIM"> <A "1.0">> .
--on S2F43
S2F44 <L [2] <B 0x00> <L [0]>> .
--on S6F23
S6F24 <B 0x00> .
--on S5F3
S5F4 <B 0x00> .
--on S2F33
S2F34 <B 0x00> .
--on S2F35
S2F36 <B 0x00> .
--on S2F37
S2F38 <B 0x00> .
--on S2F41 <A "START">
S2F42 <L [2] <B 0x00> <L [0]>> .
--on S2F41
S2F42 <L [2] <B 0x01> <L [0]>> .
