#pragma once

#include <juce_core/juce_core.h>

/** The addresses of the messages exchanged with the DAW plug-in, shared by the pipe server and the core. */
namespace Protocol
{
    inline const juce::String CMD_MODE      { "/cmd/mode" };      /**< From the plug-in: set a channel's automation mode. */
    inline const juce::String CMD_CONFIG    { "/cmd/config" };    /**< From the plug-in: write a configuration register. */
    inline const juce::String READ_FADER    { "/read/fader" };    /**< From the plug-in: fader levels of one bank. */
    inline const juce::String READ_CUT      { "/read/cut" };      /**< From the plug-in: cut bits of one bank. */
    inline const juce::String READ_OBJECTS  { "/read/objects" };  /**< From the plug-in: a strip's automation switches. */
    inline const juce::String STATE_MODE    { "/state/mode" };    /**< To the plug-in: a channel's automation mode. */
    inline const juce::String STATE_FADER   { "/state/fader" };   /**< To the plug-in: a channel's fader level. */
    inline const juce::String STATE_CUT     { "/state/cut" };     /**< To the plug-in: a channel's cut. */
    inline const juce::String STATE_OBJECTS { "/state/objects" }; /**< To the plug-in: a channel's automation switches. */
    inline const juce::String STATE_CONFIG  { "/state/config" };  /**< To the plug-in: a configuration register. */
    inline const juce::String CMD_TRANSPORT { "/cmd/transport" }; /**< From the plug-in: play or stop. */
    inline const juce::String HEARTBEAT_MSG { "/hb" };            /**< Both ways: sign of life. */
}
