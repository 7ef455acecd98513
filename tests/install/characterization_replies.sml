// The characterize example's equipment, one nobody has documented: it answers the GEM host's
// whole start-up and every question of a characterization. Two status variables (the second
// listed again as data variable) with a value each, a constant, two alarms of which one is
// enabled and set, and one event with one report of one variable.
--on S1F13
S1F14 <L [2] <B 0x00> <L [2] <A "UNKNOWN-SIM"> <A "1.0">>> .
--on S1F17
S1F18 <B 0x00> .
--on S1F1
S1F2 <L [2] <A "UNKNOWN-SIM"> <A "1.0">> .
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
--on S1F11
S1F12 <L [2] <L [3] <U2 100> <A "ChamberTemp"> <A "C">> <L [3] <U2 101> <A "ChamberState"> <A "">>> .
--on S1F21
S1F22 <L [1] <L [3] <U2 101> <A "StateAgain"> <A "">>> .
--on S1F3 <U2 100>
S1F4 <L [1] <I4 -5>> .
--on S1F3 <U2 101>
S1F4 <L [1] <A "IDLE">> .
--on S2F29
S2F30 <L [1] <L [6] <U4 200> <A "MaxTemp"> <U4 0> <U4 100> <U4 80> <A "C">>> .
--on S2F13
S2F14 <L [1] <U4 80>> .
--on S5F5
S5F6 <L [2] <L [3] <B 0x85> <U4 1> <A "Overheat">> <L [3] <B 0x02> <U4 2> <A "Door open">>> .
--on S5F7
S5F8 <L [1] <L [3] <B 0x85> <U4 1> <A "Overheat">>> .
--on S1F23
S1F24 <L [1] <L [3] <U4 300> <A "LotStart"> <L [0]>>> .
--on S6F15
S6F16 <L [3] <U4 1> <U4 300> <L [1] <L [2] <U2 400> <L [1] <I4 -5>>>>> .
--on S6F17
S6F18 <L [3] <U4 1> <U4 300> <L [1] <L [2] <U2 400> <L [1] <L [2] <U2 100> <I4 -5>>>>>> .
