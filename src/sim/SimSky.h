// Where the simulated receiver's satellites are in its sky: 32 satellites
// on circular orbits of half a sidereal day, 55 degrees inclined, in six
// planes 60 degrees apart, seen from the antenna. Over a simulated day each
// satellite rises, crosses the sky and sets as a real one does; 9 to 16 are
// above the horizon at any time between 25 and 55 degrees of latitude.
#pragma once

constexpr int kSimConstellation = 32;

struct SimSkyPosition {
    double azimuth = 0;     // degrees, 0 ... 360 from north, clockwise
    double elevation = 0;   // degrees
};

// Satellite `prn` (1...32) at `gpsSeconds` since the GPS epoch, seen from
// latitude and longitude `lat`, `lon` (radians).
SimSkyPosition SimSatelliteSky(int prn, double gpsSeconds, double lat, double lon);
