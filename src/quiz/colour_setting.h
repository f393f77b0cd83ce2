#pragma once
// The colour setting of the run: read from the executable at start-up, changed by the
// configuration screen behind the key "S".
struct Program;

// Reads the configuration record, sets the palette, clears the screen, draws the title card;
// returns whether to draw in colour.
bool subway_car_color(Program& p);
// The configuration screen: asks, writes the record (on every visit, whatever the answer),
// recolours the screen.
void update_configuration(Program& p);
