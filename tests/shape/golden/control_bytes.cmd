DD 1
A 2
	AD 3
Ã©A 4
QQ 5
B\\ 6
ZZZ 7
ADD 8
été 9
Â…X 10
