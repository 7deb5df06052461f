// Byte data on its way to and from the back end. Commands take bytes as a JSON list of numbers
// 0..255; this is the one place that decides the form handed to the bridge.

/** Bytes as a page may hold them: a typed array, a buffer, or a plain list of numbers. */
export type ByteInput = Uint8Array | ArrayBuffer | ArrayLike<number>;

/** Returns the argument form of `bytes`: a plain list goes as it is, anything else becomes one. */
export function bytesArg(bytes: ByteInput): number[] {
	if (Array.isArray(bytes)) {
		return bytes;
	}
	if (bytes instanceof ArrayBuffer) {
		return Array.from(new Uint8Array(bytes));
	}
	return Array.from(bytes as ArrayLike<number>);
}

/** Returns a raw-bytes reply as a byte array, whichever form the bridge delivered it in. */
export function rawReplyBytes(reply: unknown): Uint8Array {
	if (reply instanceof Uint8Array) {
		return reply;
	}
	if (reply instanceof ArrayBuffer) {
		return new Uint8Array(reply);
	}
	if (ArrayBuffer.isView(reply)) {
		return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength);
	}
	if (Array.isArray(reply)) {
		return Uint8Array.from(reply as number[]);
	}
	throw new Error('expected a byte reply');
}
