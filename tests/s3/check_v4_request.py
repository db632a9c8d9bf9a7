#!/usr/bin/env python3
"""Checks a raw recorded S3 request signed with signature version 4 against botocore's own
signer (S3SigV4Auth), at the x-amz-date that was sent, with the payload hash worked out from the
body as it arrived.

Usage: check_v4_request.py REQUEST_FILE REGION ACCESS_KEY SECRET_KEY
The file holds the request head, the blank line and the body. Exits 0 when both the payload hash
and the Authorization agree.
"""
import sys

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

# What the HTTP layer adds and a signer leaves out.
UNSIGNED = {"authorization", "user-agent", "expect", "content-length"}


def main():
    request_file, region, access_key, secret_key = sys.argv[1:5]
    with open(request_file, "rb") as f:
        head, body = f.read().split(b"\r\n\r\n", 1)
    request_line, *lines = head.decode("utf-8").split("\r\n")
    method, path, _version = request_line.split(" ")
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines]
    received = {name.lower(): value for name, value in headers}

    request = AWSRequest(
        method=method,
        url=f"http://{received['host']}{path}",
        headers={name: value for name, value in headers if name.lower() not in UNSIGNED},
        data=body,
    )
    signer = S3SigV4Auth(Credentials(access_key, secret_key), "s3", region)
    # add_auth stamps the current time; these are its steps with the time the request carried.
    request.context["timestamp"] = received["x-amz-date"]
    signer._modify_request_before_signing(request)
    if request.headers["X-Amz-Content-SHA256"] != received.get("x-amz-content-sha256"):
        print(f"payload hash {received.get('x-amz-content-sha256')!r}, "
              f"expected {request.headers['X-Amz-Content-SHA256']!r}")
        return 1
    string_to_sign = signer.string_to_sign(request, signer.canonical_request(request))
    signer._inject_signature_to_request(request, signer.signature(string_to_sign, request))
    if request.headers["Authorization"] != received.get("authorization"):
        print(f"expected {request.headers['Authorization']!r}, received {received.get('authorization')!r}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
