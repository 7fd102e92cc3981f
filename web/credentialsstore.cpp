/*
 * Keeps one user name and password in static members shared by all callers; both start as null
 * texts and return to that on clearing.
 */
#include "credentialsstore.h"

QString CredentialsStore::username;
QString CredentialsStore::password;

void CredentialsStore::setUsernamePassword(const QString& newUsername, const QString& newPassword)
{
    username = newUsername;
    password = newPassword;
}

void CredentialsStore::clearUsernamePassword()
{
    username = QString();
    password = QString();
}

QString CredentialsStore::getUsername()
{
    return username;
}

QString CredentialsStore::getPassword()
{
    return password;
}
