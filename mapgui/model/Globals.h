// The model's process-wide state.
#pragma once

class Atlas;

// Set by the start-up's atlas step.
extern Atlas* atlas;
