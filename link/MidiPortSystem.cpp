#include "link/MidiPortSystem.h"
