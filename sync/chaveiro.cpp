/*
 * Turns QtKeychain's asynchronous jobs into plain blocking calls that store, fetch and delete one
 * password in the session's keyring. Each call builds its job on the stack under one service name,
 * sets the key and runs the job to its end in a nested event loop. Storing and fetching then turn
 * the job's error code into a message for the user, while deleting reports nothing.
 */
#include "chaveiro.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace
{

const QString Servico = QStringLiteral("Varnelo");

void Espera(QKeychain::Job &tarefa)
{
    // A job deletes itself when finished unless told otherwise; the callers keep theirs on the
    // stack and read its error and text after this returns.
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

QString Descreve(const QKeychain::Job &tarefa)
{
    switch (tarefa.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Sem_Chaveiro;
    case QKeychain::EntryNotFound:
        return QStringLiteral("A senha da sincronia não está no chaveiro: configure com "
                              "--configurar-sincronia de novo.");
    default:
        // The bus is asked only after a failure with no clearer code, to tell a missing keyring
        // from one that answered with an error.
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

std::optional<QString> Le_Senha(const QString &chave, QString &erro)
{
    QKeychain::ReadPasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError) {
        erro = Descreve(tarefa);
        return std::nullopt;
    }
    // A stored empty password comes back as a present, empty string; only a failure gives nullopt.
    return tarefa.textData();
}

void Apaga_Senha(const QString &chave)
{
    QKeychain::DeletePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
}
