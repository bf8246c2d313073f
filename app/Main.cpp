#include "app/ZOLBrisvane.h"

START_JUCE_APPLICATION (ZOLBrisvane)
