// Opens a server's listening socket on an address of the listen syntax, for
// every server of the program (share, metrics, the position clients' JSON).
#pragma once
#include <string>

#include "share/ListenAddress.h"

class QTcpServer;
class QTcpSocket;

// Listens on `where`; `bound` gets the address with the port the system
// gave (port 0 asks for any). False with the reason in `error` (may be null)
// when the host is no IP address or the port cannot be taken.
bool ListenOn(QTcpServer& server, const ListenAddress& where, ListenAddress& bound, std::string* error);

// Refuses a connection over a server's client cap: writes `why` (nothing
// when empty), closes once that has gone out and frees the socket then.
void RefuseConnection(QTcpSocket* socket, const std::string& why = {});
