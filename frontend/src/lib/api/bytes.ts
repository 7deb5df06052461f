// Byte data on its way to the back end. The dispatcher reads bytes as a list of numbers 0..255;
// the bridge carries a Uint8Array compactly and hands it over in that form, so typed arrays and
// buffers go to it as Uint8Array and a plain list goes as it is.

/** Bytes as a page may hold them: a typed array, a buffer, or a plain list of numbers. */
export type ByteInput = Uint8Array | ArrayBuffer | ArrayLike<number>;

/** The argument form of `bytes`. */
export function bytesArg(bytes: ByteInput): Uint8Array | number[] {
	if (Array.isArray(bytes)) {
		return bytes;
	}
	if (bytes instanceof Uint8Array) {
		return bytes;
	}
	if (bytes instanceof ArrayBuffer) {
		return new Uint8Array(bytes);
	}
	if (ArrayBuffer.isView(bytes)) {
		return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
	}
	return Uint8Array.from(bytes as ArrayLike<number>);
}

/** A raw-bytes reply as a byte array, whichever form the bridge delivered it in. */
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
