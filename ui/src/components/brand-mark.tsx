// The brand logo: the portal's logo image, or the built-in hexagonal mark when there is none
// or it fails to load.
import { useState } from 'react';
import { cn } from '@/lib/cn';

export function HexagonMark({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 32 32" className={className} aria-hidden="true">
      <defs>
        <linearGradient id="zarvo-mark" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0%" stopColor="#6366f1" />
          <stop offset="100%" stopColor="#06b6d4" />
        </linearGradient>
      </defs>
      <path d="M16 1.5 28.6 8.75v14.5L16 30.5 3.4 23.25V8.75Z" fill="url(#zarvo-mark)" />
      <path d="M10.5 11h11l-8.2 10h8.2" fill="none" stroke="#fff" strokeWidth="2.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function BrandMark({ logoUrl, className }: { logoUrl?: string; className?: string }) {
  const [failed, setFailed] = useState(false);
  if (!logoUrl || failed) return <HexagonMark className={cn('h-7 w-7', className)} />;
  return (
    <img
      src={logoUrl}
      alt=""
      draggable={false}
      onError={() => setFailed(true)}
      className={cn('h-7 w-7 rounded-md object-contain', className)}
    />
  );
}
