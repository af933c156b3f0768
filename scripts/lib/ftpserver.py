#!/usr/bin/python3
"""A private FTP server for the picture uploads' tests and benchmark (Debian's python3-pyftpdlib).

    ftpserver.py ROOT ADDRESS PORT PASV_FIRST PASV_LAST [--tls CERT KEY] [--kill-marker FILE]

One account, pavora / resim-parola, with full rights in ROOT. With --tls the server speaks explicit
TLS (AUTH TLS) and requires it on the control and the data connections, so a transfer that succeeds
was encrypted. With --kill-marker, an upload that has received 64 KiB while FILE exists removes FILE
and ends the server process at once, as a crash or a pulled cable would: the test's supervisor loop
starts it again. Runs until killed."""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

args = sys.argv[1:]
tls = kill_marker = None
if "--tls" in args:
    i = args.index("--tls")
    tls = args[i + 1:i + 3]
    del args[i:i + 3]
if "--kill-marker" in args:
    i = args.index("--kill-marker")
    kill_marker = args[i + 1]
    del args[i:i + 2]
root, address, port, first, last = args[0], args[1], int(args[2]), int(args[3]), int(args[4])


def killing(base):
    class Handler(base):
        def handle_read(self):
            super().handle_read()
            if kill_marker and self.tot_bytes_received >= 65536 and os.path.exists(kill_marker):
                os.remove(kill_marker)
                os._exit(3)
    if base is DTPHandler:
        # The plain handler reads through an alias of handle_read, bound when its class was made.
        Handler.handle_read_event = Handler.handle_read
    return Handler


class TlsData(killing(TLS_DTPHandler)):
    # A client may begin the TLS handshake of a passive data connection before it sends STOR; without
    # this, pyftpdlib 1.5.7 takes those early bytes for a disconnect.
    def readable(self):
        if self._ssl_accepting:
            return True
        return super().readable()


authorizer = DummyAuthorizer()
authorizer.add_user("pavora", "resim-parola", root, perm="elradfmwMT")
if tls:
    handler = TLS_FTPHandler
    handler.certfile, handler.keyfile = tls
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.dtp_handler = TlsData
else:
    handler = FTPHandler
    handler.dtp_handler = killing(DTPHandler)
handler.authorizer = authorizer
handler.passive_ports = range(first, last + 1)
handler.permit_foreign_addresses = False
handler.banner = "Pavora test FTP"
FTPServer((address, port), handler).serve_forever()
