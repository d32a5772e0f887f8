// Sine, cosine, tangent and integer powers from plain arithmetic only. Every build's run-time
// library has its own sin, cos, tan and pow, whose last bits differ; through the tracer's
// truncations (noise cells, ramp positions, shadow edges) such bits change whole pixels, and the
// pictures would then differ between the Linux and the Windows build.
#pragma once

double RTSin(double x);
double RTCos(double x);
double RTTan(double x);
// b^e: repeated squaring when e is a whole number (as the materials' exponents are), else the
// run-time library's pow.
float RTPow(float b, float e);
