#pragma once

// The start of the program: finds the program folder, opens its store (one program at a
// time; a new store made when there is none, under the hourglass), then hands over to the
// splash. What an interrupted run left is cleared before a creation, or else once the splash
// is on screen, always before the phone book opens.
void Main();
