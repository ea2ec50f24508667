// Microsoft's four-square mark.
export function MicrosoftLogo() {
  return (
    <svg
      width={16}
      height={16}
      viewBox="0 0 21 21"
      aria-hidden="true"
      style={{ flexShrink: 0, display: 'block' }}
    >
      <rect x={0} y={0} width={9} height={9} fill="#f25022" />
      <rect x={12} y={0} width={9} height={9} fill="#7fba00" />
      <rect x={0} y={12} width={9} height={9} fill="#00a4ef" />
      <rect x={12} y={12} width={9} height={9} fill="#ffb900" />
    </svg>
  );
}
