// The reading devices an e-book profile is previewed on; sizes are the reading area in CSS pixels.

export interface Device {
	id: string;
	label: string;
	width: number;
	height: number;
	description: string;
}

const device = (
	id: string,
	label: string,
	width: number,
	height: number,
	inches: string,
	eInk = false
): Device => ({
	id,
	label,
	width,
	height,
	description: `${inches}"${eInk ? ' e-ink' : ''}`
});

export const DEVICES: Device[] = [
	device('kindle-paperwhite', 'Kindle Paperwhite', 300, 480, '6', true),
	device('kindle-oasis', 'Kindle Oasis', 320, 500, '7', true),
	device('ipad-mini', 'iPad Mini', 380, 540, '8.3'),
	device('ipad', 'iPad', 420, 600, '10.9'),
	device('ipad-pro', 'iPad Pro', 460, 660, '12.9'),
	device('iphone', 'iPhone', 260, 480, '6.1'),
	device('iphone-max', 'iPhone Pro Max', 280, 520, '6.7'),
	device('android-phone', 'Android Phone', 270, 500, '6.4'),
	device('android-tablet', 'Android Tablet', 400, 580, '10'),
	device('kobo-libra', 'Kobo Libra', 310, 490, '7', true)
];

export const DEFAULT_DEVICE = 'kindle-paperwhite';

/** The size of a device; an unknown id gets 300 × 480. */
export function deviceSize(id: string): { width: number; height: number } {
	const d = DEVICES.find((x) => x.id === id);
	return d ? { width: d.width, height: d.height } : { width: 300, height: 480 };
}
