// Colour arithmetic for the derived theme variables. Reading takes "#rgb" or "#rrggbb" (the
// leading hex digits count; none read as 0); channels are rounded half up and clamped on writing.

type Rgb = [number, number, number];

/** Channels of a hex colour text. */
export function readColour(value: string): Rgb {
	let hex = value.startsWith('#') ? value.slice(1) : value;
	if (hex.length === 3) {
		hex = hex
			.split('')
			.map((c) => c + c)
			.join('');
	}
	const digits = /^[0-9a-fA-F]*/.exec(hex)![0];
	const n = digits === '' ? 0 : parseInt(digits, 16);
	return [(n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
}

/** "#" and six lower-case hex digits; each channel rounded (halves up) and clamped to 0..255. */
export function writeColour(rgb: readonly number[]): string {
	return (
		'#' +
		rgb
			.map((c) =>
				Math.min(255, Math.max(0, Math.floor(c + 0.5)))
					.toString(16)
					.padStart(2, '0')
			)
			.join('')
	);
}

/** Each channel times (1 - t). */
export function darken(value: string, t: number): string {
	return writeColour(readColour(value).map((c) => c * (1 - t)));
}

/** Each channel plus (255 - channel) times t. */
export function lighten(value: string, t: number): string {
	return writeColour(readColour(value).map((c) => c + (255 - c) * t));
}

/** Each channel moved from `value` towards `towards` by t (0 keeps `value`, 1 gives `towards`). */
export function mix(value: string, towards: string, t: number): string {
	const to = readColour(towards);
	return writeColour(readColour(value).map((c, i) => c + (to[i] - c) * t));
}
