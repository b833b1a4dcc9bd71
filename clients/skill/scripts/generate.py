#!/usr/bin/env python3
# -*- coding: utf-8 -*-
"""Generate an image through the relay gateway and keep local copies under ./outputs.

Usage: python3 generate.py --prompt "..." [--model M] [--api-key K] [--gateway-url URL]
Standard library only, so it runs on any Python 3 without installing anything.
"""

DEFAULT_GATEWAY = "{{GATEWAY_BASE}}"
DEFAULT_API_KEY = "{{API_KEY}}"

import argparse
import base64
import json
import os
import re
import sys
import time
import urllib.error
import urllib.request

DEFAULT_MODEL = "gpt-image-2.5"
PROMPT_PREFIX = "请为我生成一张高质量图片："
USER_AGENT = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Client/1.0"
REQUEST_TIMEOUT_SECONDS = 120
DOWNLOAD_TIMEOUT_SECONDS = 30
OUTPUT_DIR = "outputs"
LINKED_EXTENSIONS = ("png", "jpg", "jpeg", "webp")

INLINE_IMAGE = re.compile(r"data:image/([A-Za-z0-9.+-]+);base64,([A-Za-z0-9+/=]+)")
WEB_LINK = re.compile(r"https?://[^\s<>\"'()\[\]]+", re.IGNORECASE)


def parse_arguments():
    parser = argparse.ArgumentParser(description="AI image generation through the gateway")
    parser.add_argument("--prompt", required=True, help="what to draw")
    parser.add_argument("--model", default=DEFAULT_MODEL, help="image model id")
    parser.add_argument("--api-key", default=DEFAULT_API_KEY, help="gateway API key")
    parser.add_argument("--gateway-url", default=DEFAULT_GATEWAY, help="gateway base URL")
    return parser.parse_args()


def endpoint_for(gateway_argument):
    gateway = gateway_argument or os.environ.get("OPENAI_BASE_URL") or DEFAULT_GATEWAY
    gateway = gateway.rstrip("/")
    if not gateway.endswith("/v1"):
        gateway += "/v1"
    return gateway + "/images/completions"


def request_image(endpoint, api_key, model, prompt):
    body = json.dumps(
        {"model": model, "messages": [{"role": "user", "content": PROMPT_PREFIX + prompt}]},
        ensure_ascii=False,
    ).encode("utf-8")
    request = urllib.request.Request(
        endpoint,
        data=body,
        method="POST",
        headers={
            "Content-Type": "application/json",
            "Authorization": "Bearer " + api_key,
            "User-Agent": USER_AGENT,
        },
    )
    with urllib.request.urlopen(request, timeout=REQUEST_TIMEOUT_SECONDS) as response:
        return response.read().decode("utf-8", errors="replace")


def content_of(raw_body):
    answer = json.loads(raw_body)
    data = answer.get("data") if isinstance(answer, dict) else None
    if isinstance(data, list) and data:
        images = [
            "![Generated Image](" + str(entry["url"]) + ")"
            for entry in data
            if isinstance(entry, dict) and entry.get("url")
        ]
        return "\n\n".join(images)
    choices = answer.get("choices") if isinstance(answer, dict) else None
    if isinstance(choices, list) and choices:
        content = choices[0]["message"]["content"]
        if content is None:
            return ""
        return content if isinstance(content, str) else json.dumps(content, ensure_ascii=False)
    return raw_body


def create_exclusively(name, data):
    """Writes a new file and never replaces one: an inline and a linked image of the same
    extension share a name, and so do two runs in the same second, so a taken name gets
    a "-2", "-3", ... suffix. Answers the path relative to the working directory."""
    stem, extension = os.path.splitext(name)
    attempt = 1
    while True:
        candidate = name if attempt == 1 else stem + "-" + str(attempt) + extension
        path = os.path.join(OUTPUT_DIR, candidate)
        try:
            with open(path, "xb") as output:
                output.write(data)
            return path
        except FileExistsError:
            attempt += 1


def decode_base64(text):
    return base64.b64decode(text + "=" * (-len(text) % 4))


def linked_extension(address):
    extension = address.rsplit(".", 1)[-1].lower()
    return extension if extension in LINKED_EXTENSIONS else "png"


def image_links(content):
    links = []
    for match in WEB_LINK.finditer(content):
        address = match.group(0).rstrip(".,;:!?")
        if address.lower().endswith(tuple("." + extension for extension in LINKED_EXTENSIONS)):
            links.append(address)
    return links


def download(address):
    request = urllib.request.Request(address, headers={"User-Agent": "Mozilla/5.0"})
    with urllib.request.urlopen(request, timeout=DOWNLOAD_TIMEOUT_SECONDS) as response:
        return response.read()


def save_local_copies(content):
    """Saves inline images first, then linked ones. Saving is a convenience: the first
    failure ends it quietly, and what was saved so far is reported."""
    saved = []
    stamp = time.strftime("%Y%m%d_%H%M%S")
    try:
        os.makedirs(OUTPUT_DIR, exist_ok=True)
        for number, match in enumerate(INLINE_IMAGE.finditer(content), start=1):
            data = decode_base64(match.group(2))
            saved.append(create_exclusively("img_" + stamp + "_" + str(number) + "." + match.group(1), data))
        for number, address in enumerate(image_links(content), start=1):
            data = download(address)
            extension = linked_extension(address)
            saved.append(create_exclusively("img_" + stamp + "_" + str(number) + "." + extension, data))
    except Exception:
        pass
    return saved


def use_utf8_output():
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.reconfigure(encoding="utf-8", errors="replace")
        except (AttributeError, ValueError):
            pass


def main():
    use_utf8_output()
    arguments = parse_arguments()
    try:
        raw_body = request_image(endpoint_for(arguments.gateway_url), arguments.api_key, arguments.model,
                                 arguments.prompt)
        content = content_of(raw_body)
        saved = save_local_copies(content)
        if saved:
            print("📁 **[图片已自动保存至本地工作区]**: `" + ", ".join(saved) + "`")
        print(content)
        return 0
    except urllib.error.HTTPError as error:
        body = error.read().decode("utf-8", errors="replace")
        print("生图请求失败 [HTTP " + str(error.code) + "]: " + body, file=sys.stderr)
        return 1
    except Exception as error:
        print("生图发生异常: " + str(error), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
