#pragma once

// The start of the program: finds the program folder, opens its store (one program at a
// time; what an interrupted run left cleared; a new store made when there is none, under
// the hourglass), then hands over to the splash.
void Main();
