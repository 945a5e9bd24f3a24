#pragma once

// The name of the app's JACK device type, as the framework names its own: saved device choices
// carry it.
inline constexpr const char* jackTypeName = "JACK";
