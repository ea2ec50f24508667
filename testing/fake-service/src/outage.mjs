// The service going away and coming back: it stops accepting connections and
// drops the open ones (a request in flight ends without an answer, a client
// that connects is refused), then listens again on the same address with
// every record as it was.
export function outageControl(server, { endStalled }) {
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  let address = null;
  let away = false;

  async function goAway() {
    if (away) return;
    away = true;
    address = server.address();
    const closed = new Promise((resolve) => server.close(() => resolve()));
    endStalled();
    for (const socket of sockets) socket.destroy();
    await closed;
  }

  function comeBack() {
    if (!away) return Promise.resolve();
    return new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(address.port, address.address, () => {
        server.off('error', reject);
        away = false;
        resolve();
      });
    });
  }

  return {
    goAway,
    comeBack,
    get away() {
      return away;
    },
  };
}
