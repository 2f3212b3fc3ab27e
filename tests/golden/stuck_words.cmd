REM start
ADD 5
