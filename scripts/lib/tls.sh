# Throw-away certificates for a private MariaDB server with TLS, made with openssl:
#
#   pavora_tls_make DIR    writes DIR/ca.pem, a test authority; DIR/server.pem and DIR/server.key, the
#                          server's certificate from that authority for 127.0.0.1 and localhost only;
#                          DIR/other-ca.pem, an authority that signed nothing of the server's
#
# Nothing is installed into the system's trusted store: a client trusts ca.pem only when told to.
# shellcheck shell=bash

pavora_tls_make() {
    local dir=$1
    mkdir -p "$dir"
    (
        cd "$dir"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pavora test CA" \
            -keyout ca.key -out ca.pem
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pavora other CA" \
            -keyout other-ca.key -out other-ca.pem
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >server.ext
        openssl x509 -req -days 2 -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
            -extfile server.ext -out server.pem
    ) >"$dir/openssl.log" 2>&1 || {
        cat "$dir/openssl.log" >&2
        return 1
    }
}
