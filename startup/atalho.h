#pragma once

class QString;
class QTextStream;

// The menu entry of this copy of the program: the desktop entry in the user's
// applications folder ($XDG_DATA_HOME/applications, or ~/.local/share/applications),
// started by this executable's absolute path, and the icons in the user's hicolor theme,
// all named by the application id. Only files of ours are ever replaced or removed: an
// entry that carries our own key, an icon byte for byte ours. Nothing is written through
// a link. Both print what they did and return the exit status; the value is not used.
int Instala_Atalho(const QString &valor, QTextStream &saida, QTextStream &erros);
// Removes the files Instala_Atalho writes, where they exist and are ours.
int Remove_Atalho(const QString &valor, QTextStream &saida, QTextStream &erros);
