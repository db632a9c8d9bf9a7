#!/usr/bin/env python3
"""Checks the Authorization header of a raw recorded S3 request with botocore's own signature
version 2 signer (HmacV1Auth), computed from the request as it arrived.

Usage: check_v2_signature.py REQUEST_FILE SERVER ACCESS_KEY SECRET_KEY
The bucket is the part of the Host header before ".SERVER", or the first part of the path when the
Host is the server itself. Exits 0 when the signatures agree.
"""
import sys

from botocore.auth import HmacV1Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


def parse(raw):
    head = raw.split(b"\r\n\r\n", 1)[0].decode("utf-8")
    request_line, *lines = head.split("\r\n")
    method, path, _version = request_line.split(" ")
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines]
    return method, path, headers


def main():
    request_file, server, access_key, secret_key = sys.argv[1:5]
    with open(request_file, "rb") as f:
        method, path, headers = parse(f.read())
    received = dict(headers)
    host = received["Host"]
    # Path-style requests name the bucket in the path already.
    if host == server:
        auth_path = path
    elif host.endswith("." + server):
        auth_path = f"/{host[: -len('.' + server)]}{path}"
    else:
        print(f"Host {host!r} does not name a bucket on {server!r}")
        return 1

    class ReceivedDateSigner(HmacV1Auth):
        # botocore stamps the current time; the check must sign the Date that was sent.
        def _get_date(self):
            return received["Date"]

    request = AWSRequest(
        method=method,
        url=f"http://{server}{path}",
        headers={name: value for name, value in headers if name != "Authorization"},
        auth_path=auth_path,
    )
    ReceivedDateSigner(Credentials(access_key, secret_key)).add_auth(request)
    expected = request.headers["Authorization"]
    if expected != received.get("Authorization"):
        print(f"expected {expected!r}, received {received.get('Authorization')!r}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
