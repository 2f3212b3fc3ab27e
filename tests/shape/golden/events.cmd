ADD 5 3
DEL
ADD

ADD 3
ADD 3
DEL 3
AD
ADD +
ADD 99999999999
ADD 8
ADD 7
DEL 5
DEL 3
DEL 8
DEL 7
DEL 7
ADD ÿ 1
ADD 2
XYZ long long long long long long long long long long long long long long long long long long long long 
