#pragma once

class QString;
class QTextStream;

// The menu entry of this copy of the program: the desktop entry in the user's
// applications folder ($XDG_DATA_HOME/applications, or ~/.local/share/applications),
// started by this executable's absolute path, and the icons in the user's hicolor theme.
// Both print what they did and return the exit status; the value is not used.
int Instala_Atalho(const QString &valor, QTextStream &saida, QTextStream &erros);
// Removes exactly the files Instala_Atalho writes, where they exist.
int Remove_Atalho(const QString &valor, QTextStream &saida, QTextStream &erros);
