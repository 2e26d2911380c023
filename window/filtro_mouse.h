#pragma once

class QWidget;

// The one place where the toolkit's mouse events become the MouseDown and MouseMove signals
// of the window's controls, as their handlers expect them. A label (Rotulo) reports every
// press and move over it; a frame (Quadro) and the window only those on their own
// background, never those over a child (a disabled child passes its press up to them).
// Either way the event is taken, so it never reaches the widget behind. A disabled control
// gets nothing, as Qt would give it nothing. A double click is a second press.
void Instala_Filtro_Mouse(QWidget *controle);
