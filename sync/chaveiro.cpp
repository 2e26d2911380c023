#include "chaveiro.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace
{

const QString Servico = QStringLiteral("Varnelo");

void Espera(QKeychain::Job &tarefa)
{
    tarefa.setAutoDelete(false);
    tarefa.setInsecureFallback(false);
    QEventLoop laco;
    QObject::connect(&tarefa, &QKeychain::Job::finished, &laco, &QEventLoop::quit);
    tarefa.start();
    laco.exec();
}

const QString Sem_Chaveiro
    = QStringLiteral("Não há chaveiro da sessão disponível (Secret Service, como o gnome-keyring) "
                     "para guardar a senha da sincronia: abra a sessão do chaveiro e tente de novo.");

// Without a session bus, or with no Secret Service on it, QtKeychain says only what its D-Bus
// call met ("Could not connect: ..."), which tells the user nothing.
bool Ha_Chaveiro()
{
    const QDBusConnection barramento = QDBusConnection::sessionBus();
    return barramento.isConnected() && barramento.interface()
        && barramento.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

const QString Trancado
    = QStringLiteral("O chaveiro da sessão está trancado: destranque-o (entrando de novo na sessão, ou no "
                     "aplicativo de senhas do ambiente, como o Senhas e Chaves) e tente de novo.");

// The default collection, where QtKeychain keeps the item, as the Secret Service tells it;
// a keyring that cannot be asked is not taken for a locked one.
bool Chaveiro_Trancado()
{
    if (!Ha_Chaveiro())
        return false;
    // A plain call, not a QDBusInterface: that one introspects the object first, and Qt keeps
    // the parsed description, which it loses (LeakSanitizer finds it) once a QtKeychain job has
    // used the connection.
    QDBusMessage pergunta = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    pergunta << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage resposta = QDBusConnection::sessionBus().call(pergunta);
    if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().isEmpty())
        return false;
    return resposta.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

QString Descreve(const QKeychain::Job &tarefa)
{
    // A locked keyring hides its items: QtKeychain then finds none.
    if (Chaveiro_Trancado())
        return Trancado;
    switch (tarefa.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Sem_Chaveiro;
    case QKeychain::EntryNotFound:
        return QStringLiteral("A senha da sincronia não está no chaveiro: configure com "
                              "--configurar-sincronia de novo.");
    default:
        if (!Ha_Chaveiro())
            return Sem_Chaveiro;
        return QStringLiteral("O chaveiro falhou: %1.").arg(tarefa.errorString());
    }
}

} // namespace

bool Grava_Senha(const QString &chave, const QString &senha, QString &erro)
{
    QKeychain::WritePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    tarefa.setTextData(senha);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError) {
        erro = Descreve(tarefa);
        return false;
    }
    return true;
}

std::optional<QString> Le_Senha(const QString &chave, QString &erro, bool *ausente)
{
    QKeychain::ReadPasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError) {
        if (ausente)
            *ausente = tarefa.error() == QKeychain::EntryNotFound && !Chaveiro_Trancado();
        erro = Descreve(tarefa);
        return std::nullopt;
    }
    return tarefa.textData();
}

bool Apaga_Senha(const QString &chave, QString &erro)
{
    // A locked keyring deletes nothing and says all is well.
    if (Chaveiro_Trancado()) {
        erro = Trancado;
        return false;
    }
    QKeychain::DeletePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
    const bool nao_havia = tarefa.error() == QKeychain::EntryNotFound && !Chaveiro_Trancado();
    if (tarefa.error() != QKeychain::NoError && !nao_havia) {
        erro = Descreve(tarefa);
        return false;
    }
    return true;
}
