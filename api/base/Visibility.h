#pragma once

// C++ symbols of the API library that the UI library (or a test of the
// library) reaches through the shared object. Everything else is hidden.
#define SIDREL_CXX_API __attribute__((visibility("default")))
