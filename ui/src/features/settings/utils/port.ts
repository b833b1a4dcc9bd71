// The port form's rule: 1025 to 65535 (1024 itself is rejected).

export function isAcceptedPort(value: number): boolean {
  return Number.isInteger(value) && value > 1024 && value <= 65535;
}
