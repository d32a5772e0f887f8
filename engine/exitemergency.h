// The object the shell hands to the replayer so that a fault inside a mixing pass can still save
// the song before the program ends.
#pragma once

class IExitEmergency {
public:
    virtual void ExitEmergency(int origen) = 0;

protected:
    ~IExitEmergency() = default;
};
