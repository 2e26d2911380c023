#pragma once

// Written by make_artwork.py with ponteiro.png.
// Hot spot of the hand over clickable labels: the tip of its index finger. Load it as
// QCursor(QPixmap(":/ponteiro.png"), Ponteiro_Ponta_X, Ponteiro_Ponta_Y).
inline constexpr int Ponteiro_Ponta_X = 11;
inline constexpr int Ponteiro_Ponta_Y = 1;
