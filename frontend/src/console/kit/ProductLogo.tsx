// The Vaskor mark: three facets of a flame rising from a base, with two grey
// wisps of smoke above it.
export interface ProductLogoProps {
  size?: number;
}

export function ProductLogo({ size = 24 }: ProductLogoProps) {
  return (
    <svg
      viewBox="0 0 32 32"
      width={size}
      height={size}
      role="img"
      aria-label="Vaskor"
      style={{ display: 'block', flexShrink: 0 }}
    >
      <path d="M16 30 5 24l5-13 6 7Z" fill="#339933" />
      <path d="m16 30 11-6-5-13-6 7Z" fill="#3399dd" />
      <path d="m10 11 6-8 6 8-6 7Z" fill="#dd9944" />
      <path
        d="M20.5 6.5c1.8-1 1.6-2.6.2-3.6M24 9c2-1.2 1.8-3.4.2-4.6"
        fill="none"
        stroke="#969696"
        strokeWidth="1.6"
        strokeLinecap="round"
      />
    </svg>
  );
}
