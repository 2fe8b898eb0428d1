#pragma once

// The input service: the coprocessor reports every button, switch and
// encoder change on the intercom's input channel; this service turns the
// reports into key events (Press, Short or Long and Repeat, Release),
// numbers each press, publishes the events on the hub "input_events" and
// keeps the absolute state of the buttons and the mode switch.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_INPUT_EVENTS "input_events"
#define RECORD_INPUT "input"

typedef enum : uint8_t {
    InputKeyUp = 0,  // encoder
    InputKeyDown = 1,
    InputKeyRight = 2,  // no source on this device; the command line injects them
    InputKeyLeft = 3,
    InputKeyOk = 4,  // buttons
    InputKeyBack = 5,
    InputKeyStart = 6,
    InputKeyOrvo = 7,  // switch positions
    InputKeyStatus = 8,
    InputKeyOff = 9,
    InputKeyApps = 10,
    InputKeySettings = 11,
    InputKeyMAX = 12,
} InputKey;

typedef enum : uint8_t {
    InputTypePress = 0,
    InputTypeRelease = 1,
    InputTypeShort = 2,
    InputTypeLong = 3,
    InputTypeRepeat = 4,
    InputTypeMAX = 5,
} InputType;

// Published by value; every event of one press carries its number.
typedef struct {
    InputKey key;
    InputType type;
    uint8_t sequence_source;  // always 0
    uint32_t sequence_number;
} InputEvent;

// The raw report of the coprocessor: exactly 4 bytes on the input channel.
typedef enum : uint8_t {
    InputDeviceButton = 0,
    InputDeviceSwitch = 1,
    InputDeviceEncoder = 2,
} InputDevice;

typedef enum : uint8_t {
    InputButtonOk = 0,
    InputButtonBack = 1,
    InputButtonStart = 2,
} InputButton;

typedef enum : uint8_t {
    InputSwitchPositionOrvo = 0,
    InputSwitchPositionStatus = 1,
    InputSwitchPositionOff = 2,
    InputSwitchPositionApps = 3,
    InputSwitchPositionSettings = 4,
} InputSwitchPosition;

typedef enum : uint8_t {
    InputActionPress = 0,
    InputActionRelease = 1,
} InputAction;

typedef struct {
    InputDevice device;
    uint8_t reserved;
    union {
        struct {
            InputButton button;
            InputAction action;
        } button;
        struct {
            InputSwitchPosition position;
            uint8_t reserved;
        } switch_position;
        int16_t encoder_steps;  // little-endian, bytes 2 and 3
    };
} InputCommonEvent;

typedef enum : uint8_t {
    InputButtonMaskOk = 1,
    InputButtonMaskBack = 2,
    InputButtonMaskStart = 4,
} InputButtonMask;

typedef struct {
    uint8_t buttons;  // InputButtonMask bits, set while held
    InputSwitchPosition switch_position;
} InputAbsoluteState;

typedef struct Input Input;

// The buttons and the switch as the service thread last saw them; waits for
// the service. Not from the input thread nor an interrupt.
InputAbsoluteState input_get_absolute_state(Input* input);

// Feed the timing state machine: any thread or interrupt. Toggle is a press
// and a release in one step.
void input_key_press(Input* input, InputKey key);
void input_key_release(Input* input, InputKey key);
void input_key_toggle(Input* input, InputKey key);

// "InputKeyOk", "InputTypeShort"...; a value out of range stops the system.
const char* input_get_key_name(InputKey key);
const char* input_get_type_name(InputType type);

// Service thread body (the "InputSrv" row of the service table).
int32_t input_srv(void* context);

#ifdef __cplusplus
static_assert(sizeof(InputCommonEvent) == 4, "an input report is 4 bytes on the wire");
}
#endif
