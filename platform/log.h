// The program's log. Both tracker builds keep it silent; the calls document progress.
#pragma once

class C_Log {
public:
    void print(const char*) {}
    void printf(const char*, ...) {}
    void close() {}
};

extern C_Log Log;
