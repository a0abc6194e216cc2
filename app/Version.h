// The program's version, as the support information, the about box and the
// update check show and compare it.
#pragma once

inline constexpr char KeyloomVersion[] = "3.0.088";
