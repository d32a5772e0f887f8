// CPU meter: time spent in numbered zones, as percent of the last completed second.
#pragma once

class CCPUScan {
public:
    virtual ~CCPUScan() = default;
    virtual void Init(int zonas) = 0;
    virtual void StartZone(int zona) = 0;
    virtual void EndZone(int zona) = 0;
    virtual float GetZoneData(int zona) = 0;
    virtual float GetMhz() = 0;
    virtual void CallAtSecond() = 0;
};

CCPUScan* CreateCPUSCan();
