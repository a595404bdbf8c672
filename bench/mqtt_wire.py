"""A minimal MQTT 3.1.1 client on a plain socket, enough for the benches: connect with a clean
session and no keep-alive, subscribe, publish at QoS 0, acknowledge a QoS 1 message, and the
packets read back as they arrive (so that the reader notes its own receive time at each recv).

    client = connect(host, port, client_id)      # a socket, CONNACK taken
    client.sendall(subscribe_packet(1, "shop/#"))
    reader = PacketReader()
    for kind, flags, body in reader.feed(client.recv(65536)): ...
    topic, payload, packet_id = publish_parts(flags, body)  # kind == PUBLISH
    if packet_id is not None: client.sendall(puback_packet(packet_id))  # QoS 1
"""

import socket
import struct

CONNACK = 2
PUBLISH = 3
SUBACK = 9


def remaining_length(length):
    encoded = bytearray()
    while True:
        length, digit = divmod(length, 128)
        encoded.append(digit | (0x80 if length else 0))
        if not length:
            return bytes(encoded)


def text(value):
    data = value.encode()
    return struct.pack("!H", len(data)) + data


def packet(first_byte, body):
    return bytes([first_byte]) + remaining_length(len(body)) + body


def connect_packet(client_id):
    # Protocol "MQTT" level 4, clean session, keep-alive 0 (the broker never expects a ping).
    return packet(0x10, text("MQTT") + bytes([4, 0x02]) + struct.pack("!H", 0) + text(client_id))


def subscribe_packet(packet_id, topic_filter, qos=0):
    return packet(0x82, struct.pack("!H", packet_id) + text(topic_filter) + bytes([qos]))


def publish_packet(topic, payload):
    return packet(0x30, text(topic) + payload)


def publish_parts(flags, body):
    """A PUBLISH body's topic, payload and packet id (None at QoS 0)."""
    length = struct.unpack_from("!H", body)[0]
    if not flags & 0x06:
        return body[2:2 + length].decode(), body[2 + length:], None
    packet_id = struct.unpack_from("!H", body, 2 + length)[0]
    return body[2:2 + length].decode(), body[4 + length:], packet_id


def puback_packet(packet_id):
    return packet(0x40, struct.pack("!H", packet_id))


class PacketReader:
    """Cuts the bytes read from the broker into packets: (kind, flags, body)."""

    def __init__(self):
        self.buffer = b""

    def feed(self, data):
        self.buffer += data
        while len(self.buffer) >= 2:
            length, multiplier, at = 0, 1, 1
            while True:
                if at >= len(self.buffer):
                    return
                digit = self.buffer[at]
                length += (digit & 0x7F) * multiplier
                multiplier *= 128
                at += 1
                if not digit & 0x80:
                    break
            if len(self.buffer) < at + length:
                return
            first, body = self.buffer[0], self.buffer[at:at + length]
            self.buffer = self.buffer[at + length:]
            yield first >> 4, first & 0x0F, body


def connect(host, port, client_id):
    sock = socket.create_connection((host, port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    sock.sendall(connect_packet(client_id))
    reader = PacketReader()
    while True:
        data = sock.recv(4096)
        if not data:
            raise ConnectionError("the broker closed the connection before CONNACK")
        for kind, _, body in reader.feed(data):
            if kind != CONNACK or body[1] != 0:
                raise ConnectionError("the broker refused %s: %r" % (client_id, body))
            return sock
