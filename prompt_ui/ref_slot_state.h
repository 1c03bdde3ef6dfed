#pragma once

// Whether a reference slot may be used with the current model and variant, and whether its eye is.
struct ref_slot_state
{
    bool disabled = true;
    bool eyeUsable = false;

    bool operator==(const ref_slot_state&) const = default;
};
