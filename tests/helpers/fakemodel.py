#!/usr/bin/env python3
"""A stand-in for the model servers the agents talk to, on 127.0.0.1 only.

Answers every turn with one short text, in the Anthropic Messages API (streamed or not, for
Claude Code), the OpenAI Responses API (streamed, for Codex), the OpenAI chat completions API
(streamed or not, for Copilot CLI, OpenCode and Qwen Code) and Gemini's generateContent and
streamGenerateContent (server-sent events, for Gemini CLI). Prints its port on the first
line of standard output, then appends one JSON line per request (method, path and body) to the
log file named by its only argument. It ends when its standard input closes.
"""

import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPLY = "Done."


def sse(events):
    return "".join(
        "event: %s\ndata: %s\n\n" % (name, json.dumps(data)) for name, data in events
    ).encode()


def anthropic_stream(model):
    message = {
        "id": "msg_fake", "type": "message", "role": "assistant", "model": model,
        "content": [], "stop_reason": None, "stop_sequence": None,
        "usage": {"input_tokens": 10, "output_tokens": 1},
    }
    return sse([
        ("message_start", {"type": "message_start", "message": message}),
        ("content_block_start", {"type": "content_block_start", "index": 0,
                                 "content_block": {"type": "text", "text": ""}}),
        ("content_block_delta", {"type": "content_block_delta", "index": 0,
                                 "delta": {"type": "text_delta", "text": REPLY}}),
        ("content_block_stop", {"type": "content_block_stop", "index": 0}),
        ("message_delta", {"type": "message_delta",
                           "delta": {"stop_reason": "end_turn", "stop_sequence": None},
                           "usage": {"output_tokens": 1}}),
        ("message_stop", {"type": "message_stop"}),
    ])


def anthropic_message(model):
    return json.dumps({
        "id": "msg_fake", "type": "message", "role": "assistant", "model": model,
        "content": [{"type": "text", "text": REPLY}], "stop_reason": "end_turn",
        "stop_sequence": None, "usage": {"input_tokens": 10, "output_tokens": 1},
    }).encode()


def responses_stream(model):
    item = {"id": "msg_fake", "type": "message", "role": "assistant", "status": "completed",
            "content": [{"type": "output_text", "text": REPLY, "annotations": []}]}
    response = {"id": "resp_fake", "object": "response", "created_at": 0, "model": model,
                "status": "in_progress", "output": []}
    done = dict(response, status="completed", output=[item], usage={
        "input_tokens": 10, "input_tokens_details": {"cached_tokens": 0},
        "output_tokens": 1, "output_tokens_details": {"reasoning_tokens": 0},
        "total_tokens": 11})
    return sse([
        ("response.created", {"type": "response.created", "response": response}),
        ("response.output_item.added", {"type": "response.output_item.added", "output_index": 0,
                                        "item": dict(item, status="in_progress", content=[])}),
        ("response.output_text.delta", {"type": "response.output_text.delta",
                                        "item_id": "msg_fake", "output_index": 0,
                                        "content_index": 0, "delta": REPLY}),
        ("response.output_item.done", {"type": "response.output_item.done", "output_index": 0,
                                       "item": item}),
        ("response.completed", {"type": "response.completed", "response": done}),
    ])


def chat_completion(model):
    return json.dumps({
        "id": "chatcmpl-fake", "object": "chat.completion", "created": 0, "model": model,
        "choices": [{"index": 0, "message": {"role": "assistant", "content": REPLY},
                     "finish_reason": "stop"}],
        "usage": {"prompt_tokens": 10, "completion_tokens": 1, "total_tokens": 11},
    }).encode()


def chat_stream(model):
    def chunk(delta, finish, **extra):
        return dict({"id": "chatcmpl-fake", "object": "chat.completion.chunk", "created": 0,
                     "model": model,
                     "choices": [{"index": 0, "delta": delta, "finish_reason": finish}]}, **extra)
    chunks = [
        chunk({"role": "assistant", "content": ""}, None),
        chunk({"content": REPLY}, None),
        chunk({}, "stop", usage={"prompt_tokens": 10, "completion_tokens": 1,
                                 "total_tokens": 11}),
    ]
    return ("".join("data: %s\n\n" % json.dumps(c) for c in chunks) + "data: [DONE]\n\n").encode()


def gemini_response(model):
    return {
        "candidates": [{"content": {"role": "model", "parts": [{"text": REPLY}]},
                        "finishReason": "STOP", "index": 0}],
        "usageMetadata": {"promptTokenCount": 10, "candidatesTokenCount": 1,
                          "totalTokenCount": 11},
        "modelVersion": model,
    }


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_lock = threading.Lock()
    log_path = None

    def log_message(self, *args):
        pass

    def record(self, body):
        with self.log_lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": self.command, "path": self.path,
                                  "body": body.decode("utf-8", "replace")}) + "\n")

    def answer(self, status, content_type, payload, stream=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if stream:
            # No length: the stream ends when the connection does.
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)
        self.wfile.flush()

    def do_GET(self):
        self.record(b"")
        if self.path.split("?")[0].endswith("/models"):
            self.answer(200, "application/json", json.dumps({"object": "list", "data": [], "models": []}).encode())
        else:
            self.answer(404, "application/json", b'{"error": "not found"}')

    def do_HEAD(self):
        self.record(b"")
        self.answer(200, "text/plain", b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        try:
            request = json.loads(body or b"{}")
        except ValueError:
            request = {}
        model = request.get("model", "fake-model") if isinstance(request, dict) else "fake-model"
        path = self.path.split("?")[0]
        if path.endswith("/messages/count_tokens"):
            self.answer(200, "application/json", b'{"input_tokens": 10}')
        elif path.endswith("/messages"):
            if request.get("stream"):
                self.answer(200, "text/event-stream", anthropic_stream(model), stream=True)
            else:
                self.answer(200, "application/json", anthropic_message(model))
        elif path.endswith("/responses"):
            self.answer(200, "text/event-stream", responses_stream(model), stream=True)
        elif path.endswith("/chat/completions"):
            if request.get("stream"):
                self.answer(200, "text/event-stream", chat_stream(model), stream=True)
            else:
                self.answer(200, "application/json", chat_completion(model))
        elif ":streamGenerateContent" in path:
            gemini = path.rsplit("/", 1)[-1].split(":")[0]
            payload = "data: %s\n\n" % json.dumps(gemini_response(gemini))
            self.answer(200, "text/event-stream", payload.encode(), stream=True)
        elif ":generateContent" in path:
            gemini = path.rsplit("/", 1)[-1].split(":")[0]
            self.answer(200, "application/json", json.dumps(gemini_response(gemini)).encode())
        elif ":countTokens" in path:
            self.answer(200, "application/json", b'{"totalTokens": 10}')
        else:
            self.answer(404, "application/json", b'{"error": "not found"}')


def main():
    Handler.log_path = sys.argv[1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()  # the test closes it, or ends, when it is done with us
    server.shutdown()


if __name__ == "__main__":
    main()
