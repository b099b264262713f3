#!/usr/bin/env python3
"""A store LAN on loopback: forwards 127.0.0.1:LISTEN to 127.0.0.1:TARGET,
holding back every chunk DELAY_MS (default 0.5 ms) in each direction, so a
request and its answer take one round trip of twice that. Counts the
client's request bursts (a chunk to the server after an answer, or the
first of a connection) and writes the count to COUNT_FILE on each change of
connection and at SIGTERM.

    lan_relay.py LISTEN TARGET COUNT_FILE [DELAY_MS]
"""
import asyncio
import signal
import sys

listen, target, count_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
delay = float(sys.argv[4] if len(sys.argv) > 4 else 0.5) / 1000.0
bursts = 0


def save():
    with open(count_file, "w") as f:
        f.write(f"{bursts}\n")


async def pipe(reader, writer, state, to_server):
    global bursts
    loop = asyncio.get_running_loop()
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if to_server:
                if state["answered"]:
                    bursts += 1
                state["answered"] = False
            else:
                state["answered"] = True
            # Chunks keep their order: each waits the same delay.
            loop.call_later(delay, writer.write, data)
    except ConnectionError:
        pass
    finally:
        await asyncio.sleep(delay * 2)
        try:
            writer.close()
        except Exception:
            pass


async def serve(client_reader, client_writer):
    server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
    for w in (client_writer, server_writer):
        sock = w.get_extra_info("socket")
        if sock is not None:
            import socket
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    state = {"answered": True}
    await asyncio.gather(pipe(client_reader, server_writer, state, True),
                         pipe(server_reader, client_writer, state, False))
    save()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", listen)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    save()
    async with server:
        await stop.wait()
    save()


asyncio.run(main())
